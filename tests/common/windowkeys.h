#pragma once

// For the tests that drive a window by keys: keys as a keyboard gives them, the menu that is open
// and the entry it has marked.

#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace WindowKeys {

// "Alt" alone is pressed and released; anything else is read as a key sequence ("Alt+F", "End").
inline void press(QWindow *window, const QString &key)
{
    if (key == QLatin1String("Alt")) {
        QTest::keyPress(window, Qt::Key_Alt);
        QTest::keyRelease(window, Qt::Key_Alt, Qt::AltModifier);
    } else {
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
    }
}

// The menu of the window's document that is open, or null.
inline QObject *openMenu(QQuickWindow *window)
{
    for (QObject *object : window->contentItem()->findChildren<QObject *>())
        if (object->inherits("QQuickMenu") && object->property("visible").toBool())
            return object;
    return nullptr;
}

// The object name of the menu's marked entry.
inline QString markedEntry(QObject *menu)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                              Q_ARG(int, menu->property("currentIndex").toInt()));
    return item ? item->objectName() : QString();
}

} // namespace WindowKeys
