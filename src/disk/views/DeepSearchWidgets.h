#pragma once

#include "app/views/Refreshable.h"
#include "disk/MalwareFinding.h"

#include <QWidget>

class ContentView;
class QLineEdit;
class RetroButton;
class RetroField;
class RetroText;

// The pieces of the deep search section, drawn in the theme colour on black.

// The banner: two lines with a glow, in a box with a 1.2-point border.
class DeepSearchBanner final : public QWidget {
    Q_OBJECT
public:
    explicit DeepSearchBanner(ContentView& record, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
};

// The search-text row: label, field and "Effacer". The field edits the record's query as typed; Return starts
// nothing.
class DeepSearchTextRow final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    explicit DeepSearchTextRow(ContentView& record, QWidget* parent = nullptr);
    void refresh() override;
    QLineEdit* field() const { return m_field; }
    RetroButton* clearButton() const { return m_clear; }

private:
    ContentView& m_record;
    RetroField* m_box = nullptr;
    QLineEdit* m_field = nullptr;
    RetroButton* m_clear = nullptr;
};

// One finding: "[FIAB n%] [source] family • reason" over the path and "Ouvrir". Its reliability reads the search
// field as it is at each refresh.
class DeepSearchFindingRow final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    DeepSearchFindingRow(ContentView& record, const MalwareFinding& finding, QWidget* parent = nullptr);
    const MalwareFinding& finding() const { return m_finding; }
    void refresh() override;
    QString headline() const;
    QString pathText() const;

private:
    class Headline;

    ContentView& m_record;
    MalwareFinding m_finding;
    Headline* m_headline = nullptr;
    RetroText* m_path = nullptr;
};
