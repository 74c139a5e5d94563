#pragma once

#include "app/views/Refreshable.h"

#include <QWidget>

class ContentView;
class QLineEdit;
class RetroField;

// "RECHERCHE:" and the name field, bound to the record's search text: each keystroke filters the lists.
class UninstallSearchRow final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    explicit UninstallSearchRow(ContentView& record, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    void refresh() override;

private:
    ContentView& m_record;
    RetroField* m_box;
    QLineEdit* m_field;
};
