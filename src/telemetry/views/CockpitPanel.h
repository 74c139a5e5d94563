#pragma once

#include <QWidget>

class CockpitColours;
class ContentView;
class QVBoxLayout;

// A framed block of the cockpit: its title in 15.4 over its content, padded 10, on black with a 1-point border in
// the theme colour at 0.55. Panels side by side in a row share its width equally.
class CockpitPanel final : public QWidget {
    Q_OBJECT
public:
    CockpitPanel(ContentView& record, const CockpitColours& colours, const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CockpitColours& m_colours;
    QString m_title;
    QVBoxLayout* m_content;
};
