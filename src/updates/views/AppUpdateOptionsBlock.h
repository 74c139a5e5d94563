#pragma once

#include <QAbstractButton>
#include <QWidget>

class ContentView;
class QVBoxLayout;

// The self-update block of the options section: the installed version, the channel, the options status line and
// the button that opens the update window and starts a check. Its items stack leading-aligned 6 apart, as in the
// options section's block frame, which the section draws around it; its lines re-read the record when the section
// refreshes.
class AppUpdateOptionsBlock final : public QWidget {
    Q_OBJECT
public:
    explicit AppUpdateOptionsBlock(ContentView& record, QWidget* parent = nullptr);

    QStringList shownLines() const;
    QAbstractButton* checkButton() const { return m_checkButton; }

private:
    QVBoxLayout* m_layout;
    QAbstractButton* m_checkButton;
};
