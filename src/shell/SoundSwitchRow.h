#pragma once

#include <QAbstractButton>

class ContentView;

// The sound switch at the foot of the left column: its label comes from the record, a click toggles the sound.
class SoundSwitchRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SoundSwitchRow(ContentView& record, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
};
