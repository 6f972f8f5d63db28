#pragma once

#include "NodePicker.h"

// Picks the category that imported customers are saved to.
class TFselectNode : public NodePicker
{
    Q_OBJECT
public:
    explicit TFselectNode(QWidget *parent = nullptr)
        : NodePicker(QStringLiteral("请选择要保存到的目录"), QStringLiteral("确定(&O)"), parent)
    {
        setObjectName(QStringLiteral("TFselectNode"));
    }
};
