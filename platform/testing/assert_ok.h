// ASSERT_OK(expr): the test stops unless the result of `expr` (anything with ok() and
// message()) is ok, and names the result's message when it is not.
#pragma once

#include <gtest/gtest.h>

#define ASSERT_OK(expr)                                           \
    do {                                                          \
        const auto& kv_r_ = (expr);                               \
        ASSERT_TRUE(kv_r_.ok()) << kv_r_.message().toStdString(); \
    } while (0)
