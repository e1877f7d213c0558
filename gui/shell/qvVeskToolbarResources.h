#pragma once

#include <vector>

// The GUI's toolbar resources: for each resource id the buttons in order,
// as the toolbars are loaded from them. A small resource has 16x16 images,
// a large one 24x24; both of a pair hold the same buttons.
struct qvVeskToolbarButtonResource
{
    enum Kind
    {
        kPlain = 0,
        kSeparator = 1,
        // A button whose command shows a checked state.
        kCheck = 2
    };
    int command;
    Kind kind;
};

struct qvVeskToolbarResource
{
    int id;
    bool large;
    std::vector<qvVeskToolbarButtonResource> buttons;
};

// Null for an id that names no toolbar resource.
const qvVeskToolbarResource* FindToolbarResource(int id);
