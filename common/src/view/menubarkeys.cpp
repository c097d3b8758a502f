/*
 * Turns the Alt key events of one window into menu bar signals and parses the '&' marks in menu
 * titles. set_window installs the object as an event filter, and eventFilter then tracks two
 * flags, Alt held and Alt pressed alone, from which the signals follow. A letter pressed with Alt
 * is looked up by titleOf in the mnemonics list. The title helpers share mnemonicAt, so they agree
 * on which '&' is the mark.
 */
#include "menubarkeys.h"

#include "propertysetter.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace {

// Where the mnemonic letter of `title` stands, or -1.
qsizetype mnemonicAt(const QString &title)
{
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title.at(i) != QLatin1Char('&'))
            continue;
        if (title.at(i + 1) != QLatin1Char('&'))
            return i + 1;
        // The second half of a pair must not count as a mark: in "A&&B&C" the scan jumps from 1 to
        // 3 and returns 5.
        ++i;
    }
    return -1;
}

} // namespace

MenuBarKeys::MenuBarKeys(QObject *parent) : QObject(parent) { }

QString MenuBarKeys::mnemonicOf(const QString &title)
{
    const qsizetype at = mnemonicAt(title);
    return at < 0 ? QString() : title.mid(at, 1).toUpper();
}

QString MenuBarKeys::plainTitle(const QString &title)
{
    const qsizetype at = mnemonicAt(title);
    // The mark goes before the pairs collapse; the other way round "A&&B" would turn into "A&B"
    // and gain a mark.
    QString plain = at < 0 ? title : title.left(at - 1) + title.mid(at);
    return plain.replace(QLatin1String("&&"), QLatin1String("&"));
}

QString MenuBarKeys::underlinedTitle(const QString &title)
{
    const qsizetype at = mnemonicAt(title);
    const auto escaped = [](const QString &text) {
        // Pairs collapse first, since escaping rewrites each '&' as an entity and would leave no
        // pair to match.
        return QString(text).replace(QLatin1String("&&"), QLatin1String("&")).toHtmlEscaped();
    };
    if (at < 0)
        return escaped(title);
    return escaped(title.left(at - 1)) + QLatin1String("<u>") + title.mid(at, 1).toHtmlEscaped() + QLatin1String("</u>")
        + escaped(title.mid(at + 1));
}

bool MenuBarKeys::set_window(QQuickWindow *window)
{
    if (m_window == window)
        return false;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    // The old window's Alt release will go unseen, so both flags start over.
    m_altAlone = false;
    set_altHeld(false);
    emit windowChanged();
    return true;
}

bool MenuBarKeys::set_mnemonics(const QStringList &mnemonics)
{
    return assignAndNotify(this, m_mnemonics, mnemonics, &MenuBarKeys::mnemonicsChanged);
}

void MenuBarKeys::set_altHeld(bool held)
{
    assignAndNotify(this, m_altHeld, held, &MenuBarKeys::altHeldChanged);
}

int MenuBarKeys::titleOf(int key, const QString &text) const
{
    // The letter as the layout gives it, else as the key names it (Alt may change the text).
    QString letter = text.toUpper();
    if (letter.size() != 1 || !letter.at(0).isLetterOrNumber())
        letter = (key >= Qt::Key_0 && key <= Qt::Key_Z) ? QString(QChar(key)) : QString();
    // An empty letter would match the entry of a title without a mnemonic.
    if (letter.isEmpty())
        return -1;
    return int(m_mnemonics.indexOf(letter));
}

bool MenuBarKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt) {
            // A repeat must not set the flag again after another key has cleared it.
            if (!key->isAutoRepeat())
                m_altAlone = key->modifiers() == Qt::AltModifier || key->modifiers() == Qt::NoModifier;
            set_altHeld(true);
            return false;
        }
        m_altAlone = false;
        // Exact equality leaves Ctrl+Alt and Shift+Alt chords to the items.
        if (key->modifiers() == Qt::AltModifier) {
            const int index = titleOf(key->key(), key->text());
            if (index >= 0) {
                if (!key->isAutoRepeat())
                    emit mnemonicPressed(index);
                return true;
            }
        }
        return false;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Alt || key->isAutoRepeat())
            return false;
        set_altHeld(false);
        const bool alone = m_altAlone;
        m_altAlone = false;
        if (alone && !(key->modifiers() & ~Qt::AltModifier))
            emit altTapped();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        m_altAlone = false;
        return false;
    // The release may go to another window, so waiting for it could leave Alt held.
    case QEvent::FocusOut:
    case QEvent::Hide:
        m_altAlone = false;
        set_altHeld(false);
        return false;
    default:
        return false;
    }
}
