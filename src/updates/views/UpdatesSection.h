#pragma once

#include "app/views/SectionView.h"
#include "updates/UpdateRecords.h"
#include "updates/UpdatesState.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QUuid>

class RetroButton;
class RetroText;
class RowStack;

// The updates section as a text-mode report: counters, state, report, progress and its bar, the scan button, the
// ten sources with their status and detail, and the applications with a pending update. It only reads the record;
// the scan is the record's.
class UpdatesSection final : public SectionView {
    Q_OBJECT
public:
    explicit UpdatesSection(ContentView& record, QWidget* parent = nullptr);

    // Every text line shown, top to bottom.
    QStringList shownLines() const;
    RetroButton* scanButton() const { return m_scanButton; }

    static QList<UpdateCandidate> pendingCandidates(const UpdatesState& state);
    static QString progressLine(double progress);
    // The bar line; while a scan runs it ends in the spinner glyph of `now`.
    static QString progressBarLine(const UpdatesState& state, const QDateTime& now);
    static QString sourceHeadline(const UpdateSource& source);
    static QString sourceDetailLine(const UpdateSource& source);
    static QString candidateLine(const UpdateCandidate& candidate);

protected:
    void refresh() override;
    void spin() override;

private:
    RowStack* sourceRows();
    RowStack* candidateRows();

    RetroText* m_barLine = nullptr;
    RetroButton* m_scanButton = nullptr;
};
