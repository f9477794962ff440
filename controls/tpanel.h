#pragma once

#include <QString>
#include <QWidget>

// A flat area with a bevelled edge and a centred caption. It takes no focus.
class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE setBevelOuter)

public:
    enum TBevelCut { bvNone, bvLowered, bvRaised };
    Q_ENUM(TBevelCut)

    explicit TPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    TBevelCut BevelInner() const { return inner_; }
    void setBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return outer_; }
    void setBevelOuter(TBevelCut cut);
    // Where the caption's character at offset is drawn, in the panel's coordinates; empty
    // past the caption.
    QRect CharacterRect(int offset) const;

signals:
    // Every write of the caption, also one that leaves it as it was: a result shown again.
    void CaptionWritten();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect CaptionArea() const;

    QString caption_;
    TBevelCut inner_ = bvNone;
    TBevelCut outer_ = bvRaised;
};
