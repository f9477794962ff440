#include "application/displaycheck.h"
#include "application/tapplication.h"
#include "window/unit1.h"

#include "wyrmtally_version.h"

#include <memory>

int main(int argc, char* argv[])
{
    // The application object opens the display; where none can be opened, the program says
    // so in one line and exits with status 1, not with Qt's abort.
    BeginOpeningDisplay();
    auto application = std::make_unique<TApplication>(argc, argv);
    EndOpeningDisplay();
    TApplication::setApplicationVersion(WyrmtallyVersion);
    TApplication::setDesktopFileName(WyrmtallyAppId);
    bool ended = true;
    try {
        application->Initialize();
        application->SetTitle(QStringLiteral("Wyrmtally"));
        application->CreateForm(Form1);
        ended = application->Run();
    } catch (...) {
        application->ShowError(std::current_exception(), Abort::Shown);
    }
    // Where the event loop goes on after main (a browser page), so do the application and its
    // window, for as long as the page is open.
    if (!ended) {
        [[maybe_unused]] TApplication* livesOn = application.release();
    }
    return 0;
}
