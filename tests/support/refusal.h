// The reason a check of the tool gives, or "" when it accepts: the checks
// return false and fill their error, and a refusal must always say why.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename Check>
std::string refusal(Check check) {
    std::string error;
    if (check(&error)) return "";
    EXPECT_FALSE(error.empty());
    return error;
}
