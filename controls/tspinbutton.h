#pragma once

#include <QTimer>
#include <QWidget>

// The pair of small up and down buttons of a spin edit. A click steps once, on release over
// the button; holding it steps after 400 ms and then every 100 ms while the pointer stays
// over it, and once more on release over it. A press ends, with no step, once the release can
// no longer come: a modal window opens, the window loses activation, the button is hidden or
// disabled.
class TSpinButton : public QWidget {
    Q_OBJECT

public:
    explicit TSpinButton(QWidget* parent = nullptr);

signals:
    void Pressed();
    void UpClick();
    void DownClick();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static constexpr int initialDelayMs = 400;
    static constexpr int repeatDelayMs = 100;

    enum class Part { None, Up, Down };

    Part PartAt(QPoint point) const;
    QRect PartRect(Part part) const;
    void Step();
    void Repeat();
    void Stop();
    bool IsDown(Part part) const { return pressed_ == part && underPointer_; }

    QTimer repeat_;
    Part pressed_ = Part::None;
    bool underPointer_ = false;
};
