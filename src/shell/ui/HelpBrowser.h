#pragma once

class QWidget;

// "帮助主题": the help page shipped inside the program, shown in a simple browser window.
namespace HelpBrowser {
// The resource path of the page (":/help/index.html").
const char *pagePath();
void show(QWidget *parent);
} // namespace HelpBrowser
