#pragma once

#include <QMargins>
#include <QPoint>

#include <optional>

class QWidget;

// A top-level window's outer rectangle as the system keeps it. Windows places and sizes a
// window by that rectangle, and so do the form's Left and Top; Qt 6 instead leaves out the
// resize border it takes to be invisible, which it is on Windows 10 but not under Wine, so a
// window would stand a border's width left of its place and a box reach past the screen.

// The margins between the outer rectangle and the client area, in device-independent pixels,
// where the system knows them (Windows; the native window is made if need be); none elsewhere.
std::optional<QMargins> OuterMargins(QWidget* window);

// Puts the outer rectangle's top left corner at `topLeft`, keeping the size. Returns false,
// having done nothing, where OuterMargins knows none.
bool PlaceOuter(QWidget* window, QPoint topLeft);
