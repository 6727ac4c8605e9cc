#pragma once

#include <QProxyStyle>

// The application's style: the platform's own in every respect, except that the pictures a
// window asks for while it is created but shows only later (the menu bar's extension button,
// shown when the menus do not fit; a line edit's clear button, shown once it holds text) are
// read when first drawn. Reading them loads every image-format plugin.
class ProgramStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon,
                       const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
