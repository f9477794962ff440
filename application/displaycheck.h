#pragma once

// Opening the display happens inside the application object's constructor, which main wraps
// in these two calls. Where no display can be opened, Qt aborts with advice to reinstall the
// program, which is wrong and looks like a crash. Between the two calls Qt's messages are held
// back; if opening fails, the program prints one line with the cause and exits with status 1
// instead: it needs a graphical session, or a display answered but Qt's plugin for it is
// missing. Once the display is open the held messages go out as they would have. The line
// begins with the program's name.
void BeginOpeningDisplay(const char* program = "wyrmtally");
void EndOpeningDisplay();
