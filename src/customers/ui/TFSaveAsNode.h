#pragma once

#include "NodePicker.h"

// Picks the category that selected customers move into.
class TFSaveAsNode : public NodePicker
{
    Q_OBJECT
public:
    explicit TFSaveAsNode(QWidget *parent = nullptr)
        : NodePicker(QStringLiteral("请选择要移入的目录"), QStringLiteral("移入(&M)"), parent)
    {
        setObjectName(QStringLiteral("TFSaveAsNode"));
    }
};
