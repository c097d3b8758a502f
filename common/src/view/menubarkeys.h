#pragma once

// The window's keyboard road into its menu bar, as a platform menu bar gives it: Alt held shows
// the titles' mnemonic letters, Alt with a letter asks for that title's menu, and Alt pressed and
// released alone asks for the bar itself. It watches the window's key events before any item
// sees them, so the road is there whichever item has the keys; only an Alt and letter that name
// a title are taken from the items.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStringList>

class MenuBarKeys : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickWindow *window READ window WRITE set_window NOTIFY windowChanged)
    // One letter per title, in title order; an empty one has no mnemonic.
    Q_PROPERTY(QStringList mnemonics READ mnemonics WRITE set_mnemonics NOTIFY mnemonicsChanged)
    Q_PROPERTY(bool altHeld READ altHeld NOTIFY altHeldChanged)

public:
    explicit MenuBarKeys(QObject *parent = nullptr);

    QQuickWindow *window() const { return m_window; }
    QStringList mnemonics() const { return m_mnemonics; }
    bool altHeld() const { return m_altHeld; }

    // The title a mnemonic letter names: the character after the first lone '&' of `title`;
    // "&&" stands for an ampersand.
    Q_INVOKABLE static QString mnemonicOf(const QString &title);
    // The title without its mnemonic mark, and the same with the mnemonic letter underlined in
    // Qt's styled text.
    Q_INVOKABLE static QString plainTitle(const QString &title);
    Q_INVOKABLE static QString underlinedTitle(const QString &title);

signals:
    void windowChanged();
    void mnemonicsChanged();
    void altHeldChanged();
    // Alt and the mnemonic of the title at `index`.
    void mnemonicPressed(int index);
    // Alt pressed and released with nothing else between.
    void altTapped();

public slots:
    bool set_window(QQuickWindow *window);
    bool set_mnemonics(const QStringList &mnemonics);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void set_altHeld(bool held);
    int titleOf(int key, const QString &text) const;

    QPointer<QQuickWindow> m_window;
    QStringList m_mnemonics;
    bool m_altHeld = false;
    // Alt is down and nothing else has happened since it went down.
    bool m_altAlone = false;
};
