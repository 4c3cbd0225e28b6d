#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace th::test {

/// Every text the visible windows show: what their widgets draw (caught at the paint engine, so texts
/// painted by hand count too), the texts of labels, buttons and combo boxes, and tooltips.
class VisibleText {
public:
    static std::vector<QString> collect() {
        std::vector<QString> out;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->size().isEmpty()) continue;
            Device device(top->size(), out);
            top->render(&device);
            for (QWidget* w : top->findChildren<QWidget*>()) {
                if (!w->isVisible()) continue;
                if (!w->toolTip().isEmpty()) out.push_back(w->toolTip());
                if (auto* l = qobject_cast<QLabel*>(w)) {
                    out.push_back(Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                                                                 : l->text());
                } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                    out.push_back(b->text());
                } else if (auto* c = qobject_cast<QComboBox*>(w)) {
                    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i));
                } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                    out.push_back(e->text());
                }
            }
        }
        out.erase(std::remove_if(out.begin(), out.end(), [](const QString& s) { return s.trimmed().isEmpty(); }),
                  out.end());
        return out;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(std::vector<QString>& out) : QPaintEngine(QPaintEngine::AllFeatures), m_out(out) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_out.push_back(item.text()); }
        Type type() const override { return QPaintEngine::User; }

    private:
        std::vector<QString>& m_out;
    };

    class Device : public QPaintDevice {
    public:
        Device(QSize size, std::vector<QString>& out) : m_size(size), m_engine(out) {}
        ~Device() override = default;
        QPaintEngine* paintEngine() const override { return &m_engine; }

    protected:
        int metric(PaintDeviceMetric m) const override {
            switch (m) {
                case PdmWidth: return m_size.width();
                case PdmHeight: return m_size.height();
                case PdmWidthMM: return m_size.width() * 254 / 960;
                case PdmHeightMM: return m_size.height() * 254 / 960;
                case PdmNumColors: return 0x7fffffff;
                case PdmDepth: return 32;
                case PdmDpiX:
                case PdmDpiY:
                case PdmPhysicalDpiX:
                case PdmPhysicalDpiY: return 96;
                case PdmDevicePixelRatio: return 1;
                case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
                default: return 0;
            }
        }

    private:
        QSize m_size;
        mutable Engine m_engine;
    };
};

/// Tells which of the texts shown in English come from another locale: any Chinese or Japanese script
/// (or full-width punctuation) that is left once the pack's names as English shows them are taken out.
class ForeignTextCheck {
public:
    /// Reads the names of cities, officers and chapters from the pack's data files under `dataDir`.
    explicit ForeignTextCheck(const std::filesystem::path& dataDir) {
        auto read = [&](const char* file) {
            std::ifstream in(dataDir / file);
            return nlohmann::json::parse(in);
        };
        // English shows the traditional name, else the simplified one.
        auto addName = [&](const nlohmann::json& r, const char* simp, const char* trad) {
            const std::string t = r.value(trad, std::string());
            add(!t.empty() ? t : r.value(simp, std::string()));
        };
        const nlohmann::json cities = read("cities.json"), officers = read("officers.json"),
                             scenarios = read("scenarios.json");
        for (const auto& c : cities) addName(c, "name_simp", "name_trad");
        for (const auto& o : officers.at("officers")) addName(o, "name_simp", "name_trad");
        for (const auto& s : scenarios.at("scenarios")) addName(s, "title", "title_trad");
        // The language menu names each language in its own script, in every locale.
        for (const char* fixed : {"简体中文", "繁體中文", "日本語"}) add(fixed);
    }

    /// The texts with foreign script left once names are taken out.
    std::vector<std::string> foreign(const std::vector<QString>& texts) const {
        std::set<std::string> out;
        for (const QString& text : texts) {
            QString rest = text;
            for (const QString& name : m_names) rest.replace(name, QStringLiteral(" "));
            // Shown the same in every locale: the game date (year 年 month 月 day 日) and the chapter's
            // numeral on the introduction.
            static const QRegularExpression date(QStringLiteral("\\d+年\\d+月\\d+日"));
            static const QRegularExpression chapter(QStringLiteral("^(Chapter )?[一二三四五六七八九十]$"));
            rest.replace(date, QStringLiteral(" "));
            if (rest.trimmed().contains(chapter)) continue;
            // A portrait without a picture shows the first character of the name alone.
            if (m_initials.contains(text.trimmed())) continue;
            if (hasForeignScript(rest)) out.insert(text.toStdString());
        }
        return {out.begin(), out.end()};
    }

    static bool hasForeignScript(const QString& s) {
        for (const char32_t c : s.toUcs4()) {
            if ((c >= 0x3000 && c <= 0x30FF) ||   // CJK punctuation, kana
                (c >= 0x3400 && c <= 0x4DBF) ||   // CJK extension A
                (c >= 0x4E00 && c <= 0x9FFF) ||   // CJK unified
                (c >= 0xF900 && c <= 0xFAFF) ||   // CJK compatibility
                (c >= 0xFF01 && c <= 0xFF9F) ||   // full-width forms, half-width kana
                (c >= 0x20000 && c <= 0x2FFFF))  // CJK extensions B and on
                return true;
        }
        return false;
    }

private:
    void add(const std::string& name) {
        if (name.empty()) return;
        const QString q = QString::fromStdString(name);
        m_names.push_back(q);
        m_initials.insert(q.left(1));
        // Longest first, so that a name inside a longer one is not taken out half.
        std::stable_sort(m_names.begin(), m_names.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }

    std::vector<QString> m_names;
    std::set<QString> m_initials;
};

}  // namespace th::test
