#pragma once

// Makes our controls known to assistive technology: a spin edit is a spin button that is also
// a text field, a panel is static text named by its label with its caption as text, a
// decoration caption stands for its buddy's name, the error box is an alert that reads its
// message, and an announcer is a notification. Called once, where the application object is
// made: before the first of these objects exists, since an object's interface is made once and
// kept.
void InstallAccessibility();
