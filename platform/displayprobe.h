#pragma once

#include <string>
#include <vector>

// A display server that answers where the environment points: the Qt platform plugin that
// speaks to it, how a person knows it ("the Wayland display wayland-0") and the Debian package
// that has the plugin.
struct AnsweringDisplay {
    std::string plugin;
    std::string name;
    std::string package;
};

// Only plain system calls: it runs while Qt is half set up.
std::vector<AnsweringDisplay> AnsweringDisplays();
