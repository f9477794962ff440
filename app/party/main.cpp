#include "application/displaycheck.h"
#include "application/singleinstance.h"
#include "application/tapplication.h"
#include "os/system.h"
#include "sheet/sheetform.h"

#include "wyrmtally_version.h"

#include <QIcon>
#include <QStandardPaths>

#include <memory>

// The party sheet: one sheet, kept in the user's data folder, in one window. A second start
// brings that window to the front and ends, so no two windows write the one file.
int main(int argc, char* argv[])
{
    // As the calculator's: one line and status 1 where no display can be opened.
    BeginOpeningDisplay("wyrmtally-party");
    auto application = std::make_unique<TApplication>(argc, argv);
    EndOpeningDisplay();
    TApplication::setApplicationVersion(WyrmtallyVersion);
    TApplication::setDesktopFileName(WyrmtallyPartyAppId);
    try {
        application->Initialize();
        // The title is the application's name, which names the data folder too.
        application->SetTitle(QStringLiteral("Wyrmtally party sheet"));
        // Its windows' title bars show the sheet's own icon.
        QIcon icon;
        for (const char* size : {"16x16", "32x32", "48x48", "64x64"})
            icon.addFile(
                QStringLiteral(":/party/%1/apps/wyrmtally-party.png").arg(QLatin1String(size)));
        TApplication::setWindowIcon(icon);
        SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        if (instance.Claim() == SingleInstance::Start::HandedOver)
            return 0;
        TSheetForm* sheetForm = nullptr;
        application->CreateForm(sheetForm);
        QObject::connect(&instance, &SingleInstance::Asked, sheetForm,
                         [sheetForm] { System::BringToFront(sheetForm); });
        application->Run();
    } catch (...) {
        application->ShowError(std::current_exception(), Abort::Shown);
    }
    return 0;
}
