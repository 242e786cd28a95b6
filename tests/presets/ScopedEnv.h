#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace presettest
{
// Sets or clears environment variables for one test and puts them back after it.
class ScopedEnv
{
public:
    ScopedEnv (const char* name, std::optional<std::string> value) : key (name)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnv()
    {
        if (previous)
            ::setenv (key.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (key.c_str());
    }

private:
    std::string key;
    std::optional<std::string> previous;
};
} // namespace presettest
