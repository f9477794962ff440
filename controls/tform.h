#pragma once

#include "controls/designedplace.h"

#include <QScrollArea>
#include <QString>

#include <functional>

class TButton;

// A top-level window whose controls sit at fixed places in its client area. Scroll bars
// appear when the window is made smaller than its controls; enlarging it moves nothing.
// The settings below come from the form description. The font applies as soon as it is set,
// before any control exists, so every control is laid out once, in its final font; Loaded
// finishes the rest once the description has been read.
class TForm : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(QString FontName READ FontName WRITE setFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE setFontHeight)
    Q_PROPERTY(TColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible_)
    Q_PROPERTY(QString Icon READ Icon WRITE setIcon)

public:
    enum TColor { clBtnFace, clWindow };
    Q_ENUM(TColor)

    explicit TForm(QWidget* parent = nullptr);

    // The designed place of the window's outer rectangle, kept on the screen (DesignedPlace).
    int Left() const { return place_.Designed().x(); }
    void setLeft(int left) { place_.SetDesigned({left, Top()}); }
    int Top() const { return place_.Designed().y(); }
    void setTop(int top) { place_.SetDesigned({Left(), top}); }
    QString FontName() const { return fontName_; }
    void setFontName(const QString& name);
    int FontHeight() const { return fontHeight_; }
    void setFontHeight(int height);
    TColor Color() const { return color_; }
    void setColor(TColor color) { color_ = color; }
    bool Visible() const { return visible_; }
    void setVisible_(bool visible) { visible_ = visible; }
    // The window icon's file, a resource path; loaded just after the window first shows.
    QString Icon() const { return iconFile_; }
    void setIcon(const QString& file) { iconFile_ = file; }

protected:
    // Called by a form's constructor once its description has been read.
    void Loaded();
    // The scrolled area the controls sit in. A form whose rows come and go lays it out with a
    // layout of its own, which then sizes it in place of the controls' fixed places.
    QWidget* ClientArea() const { return client_; }
    // Runs `handler` through the dispatch when `button` is clicked. However it was pressed
    // (mouse, key, an accessibility action, a click into an inactive window), the field that
    // had the focus has been left, and has clamped, first.
    void ConnectClick(TButton* button, std::function<void()> handler);
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void ApplyFont();
    void ApplyColor();
    void AdoptControls();
    void FitClientArea();

    QString iconFile_;
    bool iconShown_ = false;
    DesignedPlace place_{this};
    QWidget* client_;
    QObjectList ownChildren_;
    QString fontName_;
    int fontHeight_ = 0;
    TColor color_ = clBtnFace;
    bool visible_ = false;
};
