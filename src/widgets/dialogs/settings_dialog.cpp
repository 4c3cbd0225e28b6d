// The in-game settings: speed, save and load, audio, AI control, language, tutorial replay and exit.
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "app/icons.hpp"
#include "app/qt_text.hpp"
#include "app/navigator.hpp"
#include "audio/audio_manager.hpp"
#include "events/service_registry.hpp"
#include "i18n/locale_settings.hpp"
#include "widgets/language_choice.hpp"
#include "widgets/language_menu.hpp"
#include "services/tutorial_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_style.hpp"
#include "widgets/dialogs/system_dialogs.hpp"

namespace th::system_dialogs {

namespace {

// The chips are built in this order, and refresh() looks up m_chips by the same positions, so the
// two stay matched. speedLabel() has text for exactly these four values.
constexpr std::array<double, 4> kSpeeds = {0.5, 1.0, 2.0, 4.0};
// The language combo's activated index is read as a position in this list, and retranslate() picks
// the combo entry by its position here. So the combo must list the locales in this same order.
constexpr const auto& kLocales = LanguageMenu::kOrder;

/// Waits for the tutorial's stored completion to be cleared, then starts it from its first step.
async::Task<void> replayTutorial(std::shared_ptr<TutorialService> tutorial) {
    // The coroutine frame holds its own copy of the shared_ptr, so the service stays alive through
    // both awaits. This still holds after the dialog that launched it has been closed.
    auto reset = tutorial->reset();
    co_await reset;
    auto started = tutorial->start();
    co_await started;
}

// The settings card keeps the request's callbacks plus local copies of speed, AI and audio state.
// Each control updates its copy, then forwards the change through a request callback, the audio
// manager or the AudioManager statics. retranslate() rewrites every visible text from
// t().settings, and refresh() restyles the speed chips. The card closes itself by removing its own
// navigator route.
class SettingsCard : public QFrame {
public:
    explicit SettingsCard(SettingsDialogRequest request) : m_req(std::move(request)) {
        // These fields are seeded before any control is built, because toggle() receives them as
        // the switches' initial checked state.
        m_speed = m_req.currentSpeed;
        m_ai = m_req.aiControlEnabled;
        m_bgm = AudioManager::bgmEnabled;
        m_sfx = AudioManager::sfxEnabled;
        setObjectName(QStringLiteral("settingsDialog"));
        setAttribute(Qt::WA_StyledBackground);
        // The QFrame[section="true"] rule matches the frames that section() tags with the dynamic
        // "section" property.
        setStyleSheet(QStringLiteral(
            "QFrame#settingsDialog { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #3D2415, stop:1 "
            "#2C1810); border: 1px solid #8B6914; border-radius: 12px; }"
            "QLabel { color: #F0D9B5; background: transparent; border: none; }"
            "QFrame[section=\"true\"] { background: rgba(0,0,0,50); border: 1px solid rgba(212,165,116,70);"
            " border-radius: 10px; }"
            "QPushButton { color: #F0D9B5; background: transparent; border: none; padding: 6px 12px;"
            " border-radius: 6px; }"
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }") +
                      dialog_style::slimScrollBar());
        // The outer column holds the header row, a one-pixel divider and then the scroll area. The
        // scroll area gets stretch 1, so it takes all the remaining height.
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(18, 14, 18, 14);
        v->setSpacing(10);
        auto* header = new QHBoxLayout;
        auto* gear = new QLabel(this);
        gear->setPixmap(Icons::pixmap(QStringLiteral("settings"), 24, palette::gold));
        header->addWidget(gear);
        m_title = text(this, "settingsTitle", "font-weight: bold; font-size: 18px; color: #D4A574;");
        header->addWidget(m_title, 1);
        m_close = new QPushButton(this);
        m_close->setObjectName(QStringLiteral("settingsClose"));
        m_close->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 20, palette::mutedText)));
        m_close->setCursor(Qt::PointingHandCursor);
        header->addWidget(m_close);
        v->addLayout(header);
        auto* line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: rgba(212,165,116,70); border: none;"));
        v->addWidget(line);

        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("settingsScroll"));
        // Because the area is widget-resizable and its horizontal bar is off, the content follows
        // the viewport width. Long labels therefore wrap instead of scrolling sideways. The 6 px
        // right margin on cv keeps the sections clear of the vertical bar.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        auto* cv = new QVBoxLayout(content);
        cv->setContentsMargins(0, 0, 6, 0);
        cv->setSpacing(10);

        // Speed row.
        auto* speedCard = section(content, cv, "speed", nullptr);
        // The speed section passed a null title, so it has no header row and needs no entry in
        // section()'s icon map.
        auto* sr = new QHBoxLayout;
        sr->addWidget(icon(speedCard, "speed"));
        m_speedLabel = text(speedCard, "settingsSpeedLabel");
        sr->addWidget(m_speedLabel, 1);
        for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
            auto* chip = new QPushButton(speedLabel(kSpeeds[i]), speedCard);
            chip->setObjectName(QStringLiteral("settingsSpeed%1").arg(i));
            chip->setCursor(Qt::PointingHandCursor);
            const double speed = kSpeeds[i];
            // Each chip captures its own speed by value. A click stores it, restyles all chips,
            // then calls onSpeedChanged only if one was given.
            connect(chip, &QPushButton::clicked, this, [this, speed] {
                m_speed = speed;
                refresh();
                if (auto cb = m_req.onSpeedChanged) cb(speed);
            });
            m_chips.push_back(chip);
            sr->addWidget(chip);
        }
        // The chip row is appended below whatever section() already put in the card's vertical
        // layout.
        speedCard->layout()->addItem(sr);

        // Save management.
        auto* saveCard = section(content, cv, "save", &m_saveTitle);
        m_saveButton = action(saveCard, "settingsSave", "save", QColor::fromRgba(0xFF4CAF50), false);
        m_loadButton = action(saveCard, "settingsLoad", "folder_open", QColor::fromRgba(0xFF42A5F5), false);
        m_saveHint = text(saveCard, "settingsSaveHint", "color: #BCA58A; font-style: italic; font-size: 12px;");
        saveCard->layout()->addWidget(m_saveHint);

        // Audio.
        auto* audioCard = section(content, cv, "audio", &m_audioTitle);
        m_bgmSwitch = toggle(audioCard, "settingsMusic", "music_note", m_bgm, &m_bgmLabel);
        innerDivider(audioCard);
        m_sfxSwitch = toggle(audioCard, "settingsSfx", "volume_up", m_sfx, &m_sfxLabel);
        connect(m_bgmSwitch, &QCheckBox::toggled, this, [this](bool on) {
            m_bgm = on;
            // Music goes through the audio manager's async setter, and only if the request carries
            // one; without it, the switch changes only m_bgm. Sound effects instead write the
            // AudioManager static directly.
            if (m_req.audioManager) async::detach(m_req.audioManager->setBgmEnabled(on));
        });
        connect(m_sfxSwitch, &QCheckBox::toggled, this, [this](bool on) {
            m_sfx = on;
            AudioManager::sfxEnabled = on;
        });

        // AI control.
        auto* aiCard = section(content, cv, "ai", &m_aiTitle);
        m_aiSwitch = toggle(aiCard, "settingsAI", "smart_toy", m_ai, &m_aiLabel);
        connect(m_aiSwitch, &QCheckBox::toggled, this, [this](bool on) {
            m_ai = on;
            if (auto cb = m_req.onAIToggle) cb(on);
        });
        // The explanation box sits under the AI switch. Its label wraps and takes the row's
        // stretch, and the info icon is pinned to the top.
        auto* aiBox = new QFrame(aiCard);
        aiBox->setObjectName(QStringLiteral("settingsAIInfoBox"));
        aiBox->setStyleSheet(QStringLiteral("QFrame#settingsAIInfoBox { border: 1px solid rgba(212,165,116,60);"
                                            " border-radius: 6px; background: rgba(0,0,0,40); }"));
        auto* aiRow = new QHBoxLayout(aiBox);
        aiRow->setContentsMargins(8, 6, 8, 6);
        aiRow->addWidget(icon(aiBox, "info", palette::mutedText), 0, Qt::AlignTop);
        m_aiInfo = text(aiBox, "settingsAIExplanation", "color: #BCA58A; font-size: 12px;");
        aiRow->addWidget(m_aiInfo, 1);
        aiCard->layout()->addWidget(aiBox);

        // Language.
        auto* langCard = section(content, cv, "language", &m_langTitle);
        auto* lr = new QHBoxLayout;
        lr->addWidget(icon(langCard, "language"));
        m_langLabel = text(langCard, "settingsLanguageLabel");
        lr->addWidget(m_langLabel, 1);
        // The list opens over the whole dialog, so it is never cut by the scrolling body.
        m_language = new LanguageField(langCard, this);
        m_language->setObjectName(QStringLiteral("settingsLanguage"));
        lr->addWidget(m_language);
        langCard->layout()->addItem(lr);
        // QComboBox::activated fires only on a user choice, not when retranslate() calls
        // setCurrentIndex(), so reselecting the entry does not loop back here. An index outside
        // kLocales is ignored. Otherwise the locale is applied, stored, and the card's texts are
        // rewritten.
        connect(m_language, &QComboBox::activated, this, [this](int index) {
            if (index < 0 || index >= static_cast<int>(kLocales.size())) return;
            const AppLocale locale = kLocales[static_cast<std::size_t>(index)];
            LocaleSettings::setLocale(locale);
            storeLanguageChoice(locale, this);
            retranslate();
        });

        // Game control.
        auto* controlCard = section(content, cv, "control", &m_controlTitle);
        m_tutorialButton = action(controlCard, "settingsTutorial", "school", QColor::fromRgba(0xFF26A69A), false);
        innerDivider(controlCard);
        // The exit action is the only one built as destructive, which gives it stronger alphas and
        // text in its own red accent.
        m_exitButton = action(controlCard, "settingsExit", "exit_to_app", QColor::fromRgba(0xFFEF5350), true);
        m_exitWarning = text(controlCard, "settingsExitWarning", "color: #A0785A; font-size: 12px;");
        controlCard->layout()->addWidget(m_exitWarning);
        // The trailing stretch keeps the sections packed at the top when they are shorter than the
        // viewport.
        cv->addStretch();
        scroll->setWidget(content);
        v->addWidget(scroll, 1);

        connect(m_close, &QPushButton::clicked, this, [this] { close(); });
        // Save runs its callback while the card is still shown and closes afterwards. Load and
        // exit instead close first, through closeThen().
        connect(m_saveButton, &QPushButton::clicked, this, [this] {
            auto cb = m_req.onSave;
            if (cb) cb();
            close();
        });
        connect(m_loadButton, &QPushButton::clicked, this, [this] { closeThen(m_req.onLoad); });
        connect(m_exitButton, &QPushButton::clicked, this, [this] { closeThen(m_req.onExit); });
        connect(m_tutorialButton, &QPushButton::clicked, this, [this] {
            close();
            // If no TutorialService is registered, the button only closes the dialog. The replay
            // task is detached, so the click handler does not wait for it.
            if (auto tutorial = serviceRegistry().find<TutorialService>()) async::detach(replayTutorial(tutorial));
        });
        // The listener captures this, so the destructor must remove it by the stored id. The two
        // calls that follow fill every label and give the chips their first styles.
        m_listener = LocaleSettings::addListener([this](AppLocale) { retranslate(); });
        retranslate();
        refresh();
    }
    ~SettingsCard() override { LocaleSettings::removeListener(m_listener); }

    // The size is derived from the parent's size, or 1280x800 when there is no parent, using the
    // tier for that width. For example, a compact 600x600 parent gives width 0.62·600 = 372 and
    // height 0.9·600 = 540, clamped to 520. A medium 800-high parent gives 520 x 704. Expanded
    // caps the height at 700.
    QSize sizeHint() const override {
        const QWidget* p = parentWidget();
        const QSize avail = p ? p->size() : QSize(1280, 800);
        const double w = avail.width(), h = avail.height();
        switch (layoutTierForWidth(w)) {
            case LayoutTier::expanded: return {580, std::min(700, static_cast<int>(h))};
            case LayoutTier::medium: return {520, static_cast<int>(0.88 * h)};
            case LayoutTier::compact: break;
        }
        return {static_cast<int>(std::clamp(0.62 * w, 300.0, 440.0)),
                static_cast<int>(std::clamp(0.9 * h, 280.0, 520.0))};
    }
    QSize minimumSizeHint() const override { return {280, 260}; }
    /// The height is the tier's, not the wrapped texts': the body scrolls.
    bool hasHeightForWidth() const override { return false; }

private:
    // An empty style string is detected by its first character and skips setStyleSheet(). Every
    // label made here word-wraps.
    static QLabel* text(QWidget* parent, const char* name, const char* style = "") {
        auto* l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        if (*style) l->setStyleSheet(QString::fromUtf8(style));
        return l;
    }
    // The 20 px pixmap sits in a fixed 22x22 label, so icon columns line up across rows.
    static QLabel* icon(QWidget* parent, const char* name, const QColor& color = palette::gold) {
        auto* l = new QLabel(parent);
        l->setPixmap(Icons::pixmap(QString::fromLatin1(name), 20, color));
        l->setFixedSize(22, 22);
        return l;
    }
    // Builds a section frame with its own vertical layout and adds it to `into`. Only when `title`
    // is given does it add an icon, a title label (with an empty object name) and a fading rule.
    // In that case icons.at(name) throws std::out_of_range for a name missing from the map, so
    // every titled section needs an entry there.
    QFrame* section(QWidget* parent, QVBoxLayout* into, const char* name, QLabel** title) {
        auto* f = new QFrame(parent);
        f->setObjectName(QStringLiteral("settingsSection_%1").arg(QString::fromLatin1(name)));
        f->setProperty("section", true);
        auto* l = new QVBoxLayout(f);
        l->setContentsMargins(12, 10, 12, 10);
        l->setSpacing(8);
        if (title) {
            static const std::map<std::string, const char*> icons = {
                {"save", "save"}, {"audio", "music_note"}, {"ai", "smart_toy"},
                {"language", "language"}, {"control", "sports_esports"}};
            auto* row = new QHBoxLayout;
            row->addWidget(icon(f, icons.at(name)));
            *title = text(f, "", "font-weight: bold; color: #D4A574;");
            row->addWidget(*title, 1);
            l->addLayout(row);
            auto* fade = new QFrame(f);
            fade->setFixedHeight(1);
            fade->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 "
                                               "rgba(212,165,116,150), stop:1 rgba(212,165,116,0)); border: none;"));
            l->addWidget(fade);
        }
        into->addWidget(f);
        return f;
    }
    // The accent's RGB is reused for both fill and border, with only the alphas varying. Exit, for
    // example, gives fill rgba(239,83,80,70), border rgba(239,83,80,200) and text #ef5350. A
    // non-destructive action uses alphas 30 and 110 with fixed light text.
    QPushButton* action(QFrame* card, const char* name, const char* iconName, const QColor& accent, bool destructive) {
        auto* b = new QPushButton(card);
        b->setObjectName(QString::fromLatin1(name));
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(QIcon(Icons::pixmap(QString::fromLatin1(iconName), 20, accent)));
        const int a1 = destructive ? 70 : 30, a2 = destructive ? 200 : 110;
        b->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); border: 1px solid "
                                        "rgba(%1,%2,%3,%5); color: %6; text-align: left; padding: 8px 12px; }")
                             .arg(accent.red())
                             .arg(accent.green())
                             .arg(accent.blue())
                             .arg(a1)
                             .arg(a2)
                             .arg(destructive ? accent.name() : QStringLiteral("#E8CFA6")));
        card->layout()->addWidget(b);
        return b;
    }
    static void innerDivider(QFrame* card) {
        auto* d = new QFrame(card);
        d->setFixedHeight(1);
        d->setStyleSheet(QStringLiteral("background: rgba(212,165,116,40); border: none;"));
        card->layout()->addWidget(d);
    }
    // The cast assumes the card came from section(), which installs a QVBoxLayout. The label
    // pointer is written through `label`, so the caller can set its text later in retranslate().
    QCheckBox* toggle(QFrame* card, const char* name, const char* iconName, bool on, QLabel** label) {
        auto* row = new QHBoxLayout;
        row->addWidget(icon(card, iconName));
        *label = text(card, "");
        row->addWidget(*label, 1);
        auto* s = new dialog_style::ToggleSwitch(card);
        s->setObjectName(QString::fromLatin1(name));
        s->setChecked(on);
        s->setCursor(Qt::PointingHandCursor);
        row->addWidget(s);
        static_cast<QVBoxLayout*>(card->layout())->addLayout(row);
        return s;
    }
    void refresh() {
        for (std::size_t i = 0; i < m_chips.size(); ++i) {
            // The 0.01 tolerance avoids exact floating-point comparison. A speed matching none of
            // kSpeeds, such as 3.0, leaves every chip in the unselected style.
            const bool on = std::abs(kSpeeds[i] - m_speed) < 0.01;
            m_chips[i]->setProperty("selected", on);
            m_chips[i]->setStyleSheet(
                on ? QStringLiteral("QPushButton { background: rgba(212,165,116,90); border: 1px solid #D4A574;"
                                    " color: #FFF5E6; font-weight: bold; padding: 4px 10px; }")
                   : QStringLiteral("QPushButton { border: 1px solid rgba(212,165,116,60); color: #BCA58A;"
                                    " padding: 4px 10px; }"));
        }
    }
    // Every label and button text is reset from the current translation table. The combo is then
    // moved to the current locale's position; if that locale is not in kLocales, the combo keeps
    // its previous index.
    void retranslate() {
        const auto& s = t().settings;
        m_title->setText(qs(s.title));
        m_close->setToolTip(qs(s.closeTooltip));
        m_speedLabel->setText(qs(s.speedLabel));
        m_saveTitle->setText(qs(s.sectionSaveManagement));
        m_saveButton->setText(qs(s.saveButton));
        m_loadButton->setText(qs(s.loadButton));
        m_saveHint->setText(qs(s.saveHint));
        m_audioTitle->setText(qs(s.sectionAudioSettings));
        m_bgmLabel->setText(qs(s.musicSwitch));
        m_sfxLabel->setText(qs(s.soundEffectsSwitch));
        m_aiTitle->setText(qs(s.sectionAIControl));
        m_aiLabel->setText(qs(s.aISwitch));
        m_aiInfo->setText(qs(s.aIExplanation));
        m_langTitle->setText(qs(s.sectionLanguage));
        m_langLabel->setText(qs(s.currentLanguageLabel));
        m_controlTitle->setText(qs(s.sectionGameControl));
        m_tutorialButton->setText(qs(s.replayTutorialButton));
        m_exitButton->setText(qs(s.exitButton));
        m_exitWarning->setText(qs(s.exitWarning));
        const auto current = LocaleSettings::currentLocale();
        for (std::size_t i = 0; i < kLocales.size(); ++i)
            if (kLocales[i] == current) m_language->setCurrentIndex(static_cast<int>(i));
    }
    void close() {
        // Closing means removing this card's route from its navigator. Without a navigator,
        // nothing happens.
        if (auto* nav = Navigator::of(this)) nav->removeRouteOf(this);
    }
    /// Closes first, then hands over (the callback may open the next dialog).
    void closeThen(std::function<void()> next) {
        close();
        if (next) next();
    }

    SettingsDialogRequest m_req;
    // These defaults are overwritten in the constructor from the request and the AudioManager
    // statics.
    double m_speed = 1.0;
    bool m_ai = false, m_bgm = true, m_sfx = true;
    QLabel *m_title, *m_speedLabel, *m_saveTitle, *m_saveHint, *m_audioTitle, *m_bgmLabel, *m_sfxLabel;
    QLabel *m_aiTitle, *m_aiLabel, *m_aiInfo, *m_langTitle, *m_langLabel, *m_controlTitle, *m_exitWarning;
    QPushButton *m_close, *m_saveButton, *m_loadButton, *m_tutorialButton, *m_exitButton;
    QCheckBox *m_bgmSwitch, *m_sfxSwitch, *m_aiSwitch;
    LanguageField* m_language;
    std::vector<QPushButton*> m_chips;
    // The listener id stays -1 until the constructor registers with LocaleSettings. The destructor
    // passes it back to removeListener().
    int m_listener = -1;
};

}  // namespace

async::Task<void> showSettings(QWidget* context, SettingsDialogRequest request) {
    // With no navigator, the task finishes at once and no card is created. Otherwise it completes
    // when the dialog's pending task does. A barrier alpha of 178 out of 255 dims the screen
    // behind by about 70 %.
    auto* nav = Navigator::of(context);
    if (!nav) co_return;
    auto* card = new SettingsCard(std::move(request));
    DialogOptions options;
    options.barrierColor = QColor(0, 0, 0, 178);
    auto pending = nav->showDialog(card, options);
    co_await pending;
}

}  // namespace th::system_dialogs
