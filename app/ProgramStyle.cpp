#include "ProgramStyle.h"

#include "DeferredIcon.h"

#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <optional>

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon,
                                 const QStyleOption *option,
                                 const QWidget *widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton
        && standardIcon != SP_ToolBarVerticalExtensionButton
        && standardIcon != SP_LineEditClearButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // Asked for again when first drawn, with what was given now: a copy of the option (its
    // common part, all that these pictures depend on) and the widget while it still exists.
    std::optional<QStyleOption> copy;
    if (option)
        copy = *option;
    return deferredIcon([style = QPointer<QStyle>(baseStyle()),
                         standardIcon,
                         copy,
                         owner = QPointer<const QWidget>(widget)] {
        return style ? style->standardIcon(standardIcon, copy ? &*copy : nullptr, owner.data())
                     : QIcon();
    });
}
