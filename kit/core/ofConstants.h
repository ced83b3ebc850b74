#pragma once
// Key and mouse-button codes as windows report them to listeners.
//
// Printable keys arrive as their character codes (so 'a' and 'A' differ); the
// keys below have codes of their own. Each modifier has a combined code (either
// side) and one code per side; ofCoreEvents::getKeyPressed accepts both.

enum {
    OF_KEY_BACKSPACE = 8,
    OF_KEY_TAB = 9,
    OF_KEY_RETURN = 13,
    OF_KEY_ESC = 27,
    OF_KEY_DEL = 127,

    OF_KEY_F1 = 257,
    OF_KEY_F2 = 258,
    OF_KEY_F3 = 259,
    OF_KEY_F4 = 260,
    OF_KEY_F5 = 261,
    OF_KEY_F6 = 262,
    OF_KEY_F7 = 263,
    OF_KEY_F8 = 264,
    OF_KEY_F9 = 265,
    OF_KEY_F10 = 266,
    OF_KEY_F11 = 267,
    OF_KEY_F12 = 268,

    OF_KEY_LEFT = 356,
    OF_KEY_UP = 357,
    OF_KEY_RIGHT = 358,
    OF_KEY_DOWN = 359,
    OF_KEY_PAGE_UP = 360,
    OF_KEY_PAGE_DOWN = 361,
    OF_KEY_HOME = 362,
    OF_KEY_END = 363,
    OF_KEY_INSERT = 364,

    //! Bit shared by every modifier code.
    OF_KEY_MODIFIER = 0x100,
    OF_KEY_CONTROL = 0x300,
    OF_KEY_LEFT_CONTROL = OF_KEY_CONTROL + 1,
    OF_KEY_RIGHT_CONTROL = OF_KEY_CONTROL + 2,
    OF_KEY_ALT = 0x500,
    OF_KEY_LEFT_ALT = OF_KEY_ALT + 1,
    OF_KEY_RIGHT_ALT = OF_KEY_ALT + 2,
    OF_KEY_SHIFT = 0x900,
    OF_KEY_LEFT_SHIFT = OF_KEY_SHIFT + 1,
    OF_KEY_RIGHT_SHIFT = OF_KEY_SHIFT + 2,
    OF_KEY_SUPER = 0x1100,
    OF_KEY_LEFT_SUPER = OF_KEY_SUPER + 1,
    OF_KEY_RIGHT_SUPER = OF_KEY_SUPER + 2,
};

enum {
    OF_MOUSE_BUTTON_1 = 0,
    OF_MOUSE_BUTTON_2 = 1,
    OF_MOUSE_BUTTON_3 = 2,
    OF_MOUSE_BUTTON_4 = 3,
    OF_MOUSE_BUTTON_5 = 4,
    OF_MOUSE_BUTTON_6 = 5,
    OF_MOUSE_BUTTON_7 = 6,
    OF_MOUSE_BUTTON_8 = 7,
    OF_MOUSE_BUTTON_LAST = OF_MOUSE_BUTTON_8,
    //! Numbered as GLFW numbers them, so a window passes its button through.
    OF_MOUSE_BUTTON_LEFT = OF_MOUSE_BUTTON_1,
    OF_MOUSE_BUTTON_RIGHT = OF_MOUSE_BUTTON_2,
    OF_MOUSE_BUTTON_MIDDLE = OF_MOUSE_BUTTON_3,
};
