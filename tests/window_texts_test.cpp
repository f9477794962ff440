#include "controls/outerframe.h"
#include "controls/tbutton.h"
#include "controls/tlabel.h"
#include "window/unit1.h"

#include "widgettest.h"
#include "windowtexts.h"

#include <QTest>

#include <memory>
#include <optional>

// The one test that holds the form description (window/unit1.ui) to the table of the window's
// design: every other test, on the desktop, under Wine and on the page, takes its words and
// points from the table and needs this one to pass.
class WindowTextsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

    static QString Wrong(const QString& control, const QString& what)
    {
        return QString("%1: %2: %3").arg(shownTable, control, what);
    }

private slots:
    void init()
    {
        QVERIFY2(Design().error.isEmpty(), qUtf8Printable(Design().error));
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    void cleanup() { form_.reset(); }

    // Catches a caption, hint line or window title that differs from the table by as little as
    // one letter or a trailing space, and a caption on the form that the table lacks. The
    // application's title is set by main, so app_test checks it on the real program.
    void textsAsDesigned()
    {
        const QJsonObject& designed = Design().texts;
        // A caption's text, or none for a control that has no caption.
        const auto captionOf = [](const QObject* control) -> std::optional<QString> {
            if (auto* label = qobject_cast<const TLabel*>(control))
                return label->text();
            if (auto* button = qobject_cast<const TButton*>(control))
                return button->text();
            return std::nullopt;
        };
        QStringList wrong;
        for (auto entry = designed.begin(); entry != designed.end(); ++entry) {
            if (entry.key() == u"Application")
                continue;
            const QString expected = entry.value().toString();
            const std::optional<QString> found =
                entry.key() == u"Form1" ? form_->windowTitle()
                                        : captionOf(form_->findChild<QWidget*>(entry.key()));
            if (!found)
                wrong << Wrong(entry.key(), QString("expected \"%1\", found no captioned control "
                                                    "of that name in window/unit1.ui")
                                                .arg(expected));
            else if (*found != expected || !entry.value().isString())
                wrong << Wrong(entry.key(),
                               QString("expected \"%1\", found \"%2\" in window/unit1.ui")
                                   .arg(expected, *found));
        }
        for (const QWidget* control : form_->findChildren<QWidget*>()) {
            const std::optional<QString> found = captionOf(control);
            if (found && !designed.contains(control->objectName()))
                wrong << Wrong(
                    control->objectName(),
                    QString("found \"%1\" in window/unit1.ui, which the table lacks").arg(*found));
        }
        QVERIFY2(wrong.isEmpty(), qUtf8Printable(wrong.join('\n')));
    }

    // Catches a control or the window out of its place, and a caption whose width in the
    // designed face is not the table's: a caption changed without its place. Wine's own face
    // of the designed name has other widths, so there a label's width is not held.
    void placesAsDesigned()
    {
        const QJsonObject& designed = Design().places;
        const auto shown = [](const QRect& r) {
            return QString("%1, %2, %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QStringList wrong;
        // Left and Top place the outer rectangle where the system keeps one (Windows).
        const std::optional<QMargins> margins = OuterMargins(form_.get());
        const QRect window(margins ? form_->geometry().topLeft() -
                                         QPoint(margins->left(), margins->top())
                                   : form_->pos(),
                           form_->size());
        if (window != TablePlace("Form1"))
            wrong << Wrong(
                "Form1",
                QString("expected %1, found %2").arg(shown(TablePlace("Form1")), shown(window)));
        // The controls sit side by side in the form's client area.
        const QWidget* area = form_->findChild<QWidget*>("Label1")->parentWidget();
        for (auto entry = designed.begin(); entry != designed.end(); ++entry) {
            if (entry.key() == u"Form1")
                continue;
            if (!area->findChild<QWidget*>(entry.key(), Qt::FindDirectChildrenOnly))
                wrong << Wrong(entry.key(), "no control of that name in window/unit1.ui");
        }
        for (QWidget* control :
             area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QString name = control->objectName();
            if (!designed.contains(name)) {
                wrong << Wrong(name, "in window/unit1.ui, with no place in the table");
                continue;
            }
            const QRect place = TablePlace(name);
            QRect found = control->geometry();
            // A label sizes itself to its text: its height is the face's, its width held to the
            // designed face's.
            if (auto* label = qobject_cast<TLabel*>(control)) {
                if (!UnderWine() && qAbs(found.width() - place.width()) > 4)
                    wrong << Wrong(name, QString("expected %1 px wide (within 4 px), found %2 "
                                                 "for \"%3\"")
                                             .arg(place.width())
                                             .arg(found.width())
                                             .arg(label->text()));
                found.setSize(place.size());
            }
            if (found != place)
                wrong << Wrong(name,
                               QString("expected %1, found %2").arg(shown(place), shown(found)));
        }
        QVERIFY2(wrong.isEmpty(), qUtf8Printable(wrong.join('\n')));
    }
};

int main(int argc, char* argv[])
{
    return WidgetTestMain<WindowTextsTest>(argc, argv);
}

#include "window_texts_test.moc"
