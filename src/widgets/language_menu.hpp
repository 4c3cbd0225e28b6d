#pragma once

#include <QComboBox>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>

#include "i18n/app_locale.hpp"

namespace th {

/// The list of the four languages, each under its own name, the current one marked with a gold check:
/// a panel drawn over `parent`, which the menu covers so that a tap outside the panel (or Escape) closes
/// it. It takes the keys of a desktop list: Up and Down move the highlight, Return or Enter picks the
/// highlighted entry. Choosing an entry closes the menu and then calls `onChoose`.
class LanguageMenu : public QWidget {
public:
    static constexpr int kEntryHeight = 48;
    static constexpr int kWidth = 180;
    /// The entries, top to bottom.
    static constexpr std::array<AppLocale, 4> kOrder = {AppLocale::zhCn, AppLocale::en, AppLocale::ja,
                                                        AppLocale::zhTw};

    /// `panel` is where the list is drawn, in `parent`'s coordinates; `opener`, the field or button that
    /// opened it, has the keyboard back when it closes.
    LanguageMenu(QWidget* parent, QWidget* opener, QRect panel, std::function<void(AppLocale)> onChoose);

    /// The panel's place for a field at `field` (in the menu parent's coordinates): right under it, its
    /// right edge on the field's, at least as wide as the field.
    static QRect placeUnder(QRect field);
    /// The panel's height: four entries and a little room above and below.
    static int panelHeight() { return 4 * kEntryHeight + 8; }
    /// A language's own name, the same in every locale.
    static const char* languageName(AppLocale locale);

    QRect panel() const { return m_panel; }
    QRect entryRect(int i) const;
    /// The entry Return picks: the current language's on opening, then the one last pointed at or stepped to.
    int highlighted() const { return m_highlight; }
    /// Closes the list without a choice.
    void dismiss();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Tab stays in the open list, as in a desktop one, rather than leave it open without the keys.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void choose(int i);
    void highlight(int i);

    QRect m_panel;
    QPointer<QWidget> m_opener;
    std::function<void(AppLocale)> m_onChoose;
    int m_highlight = 0;
};

/// The language field of the settings: the current language's name and an arrow, drawn in the game's
/// look; a tap (or the keys that open a drop-down) opens a `LanguageMenu` under it over `menuParent`.
/// The arrow keys still step through the languages as in any drop-down.
class LanguageField : public QComboBox {
public:
    LanguageField(QWidget* parent, QWidget* menuParent);

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    /// The menu open under the field, if any.
    LanguageMenu* menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_menuParent;
    QPointer<LanguageMenu> m_menu;
};

}  // namespace th
