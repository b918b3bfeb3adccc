/*
 * Sets the tooltip delay for the whole application through a proxy style that answers this one
 * hint itself and passes the others on.
 */
#include "app/HintPause.h"

#include <QApplication>
#include <QProxyStyle>

namespace vantora {
namespace {

// The platform's style with our hint pause; installed once, then adjusted.
class HintPauseStyle : public QProxyStyle {
 public:
  int pause = 700;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return pause;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Null while another style is in force; both functions below rely on that to tell whether the
// pause was ever set.
HintPauseStyle* Installed() { return dynamic_cast<HintPauseStyle*>(QApplication::style()); }

}  // namespace

void SetHintPause(int milliseconds) {
  HintPauseStyle* style = Installed();
  if (!style) {
    style = new HintPauseStyle;
    // QApplication takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(style);
  }
  style->pause = milliseconds;
}

int HintPause() {
  const HintPauseStyle* style = Installed();
  return style ? style->pause : QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
}

}  // namespace vantora
