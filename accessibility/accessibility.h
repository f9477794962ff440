#pragma once

// Makes our controls known to assistive technology: an edit box is a text field, a spin edit a
// spin button that is also one, a panel is static text named by its label with its caption as
// text, a decoration caption stands for its buddy's name (where a review reads by place), the
// error box is an alert that reads its message, and an announcer is a notification. Text the
// system's accessibility layer cannot carry is read with stand-ins. Called once, where the
// application object is made: before the first of these objects exists, since an object's interface
// is made once and kept.
void InstallAccessibility();
