#pragma once

#include <QWidget>

#include <functional>

class ContentView;

// One line of text in the theme colour, read from the record each time it is drawn. Drawn with QPainter, so
// the text is never read as markup.
class RetroText final : public QWidget {
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;
    RetroText(ContentView& record, TextSource text, double fontSize, double opacity, QWidget* parent = nullptr);

    QString text() const { return m_text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    TextSource m_text;
    double m_opacity;
};
