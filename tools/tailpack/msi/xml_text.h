// Values as the text of XML attributes in double quotes, which is all the
// WiX source holds: "&", "<", ">", quotes as entities. Control characters
// have no place in an MSI's strings; the plan refuses them before.
#pragma once

#include <string>

std::string xmlText(const std::string& text);
