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
    try {
        application->Initialize();
        application->SetTitle(QStringLiteral("Wyrmtally"));
        application->CreateForm(Form1);
        application->Run();
    } catch (...) {
        application->ShowError(std::current_exception(), Abort::Shown);
    }
    return 0;
}
