#pragma once

#include "DBMemo.h"

// The main window's memos under their former name: written as typed, boxed.
class DbMemo : public DBMemo
{
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr) : DBMemo(parent, Writing::AsTyped) { setBoxedLook(); }
};
