#include "platform/tapplication.h"
#include "window/unit1.h"

#include "wyrmtally_version.h"

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    TApplication::setApplicationVersion(WyrmtallyVersion);
    TApplication::setDesktopFileName(WyrmtallyAppId);
    try {
        application.Initialize();
        application.SetTitle(QStringLiteral("Wyrmtally"));
        application.CreateForm(Form1);
        application.Run();
    } catch (...) {
        application.ShowError(std::current_exception(), Abort::Shown);
    }
    return 0;
}
