// The Windows entry's arguments in the launcher's encoding.
#pragma once

// The wide argument vector that the C runtime split from the process's wide
// command line, as UTF-8 (a lone surrogate becomes U+FFFD), with the closing
// null pointer. The strings live until the process ends, as the launch record
// points into them.
char** utf8Arguments(int argc, wchar_t** argv);
