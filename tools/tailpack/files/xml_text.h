// Text for XML element content or an attribute in double quotes, as the
// generated sources and metadata hold it: "&", "<", ">" and both quotes as
// entities.
#pragma once

#include <string>

std::string xmlText(const std::string& text);
