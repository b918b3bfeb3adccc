#include "dialogs/FilterPropertyPage.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "common/Countries.h"
#include "platform/graph/ControlInterfaces.h"

namespace vantora {
namespace {

struct Property {
  ProcAmpProperty property;
  const char* name;
};
constexpr Property kProcAmp[] = {{ProcAmpProperty::Brightness, "Brightness"},
                                 {ProcAmpProperty::Contrast, "Contrast"},
                                 {ProcAmpProperty::Saturation, "Saturation"},
                                 {ProcAmpProperty::Hue, "Hue"},
                                 {ProcAmpProperty::Sharpness, "Sharpness"}};

QString StandardName(long value) {
  for (int i = 0; i < VideoStandardCount; ++i)
    if (static_cast<long>(VideoStandardValue(i)) == value) return VideoStandardName(i);
  return QStringLiteral("0x%1").arg(value, 0, 16);
}

QGroupBox* ProcAmpGroup(const std::shared_ptr<VideoProcAmp>& amp) {
  auto* group = new QGroupBox(QStringLiteral("Video Proc Amp"));
  auto* form = new QFormLayout(group);
  for (const Property& p : kProcAmp) {
    long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0, value = 0;
    if (Failed(amp->GetRange(p.property, minimum, maximum, step, defaultValue, flags))) continue;
    amp->Get(p.property, value, flags);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromLatin1(p.name));
    slider->setRange(static_cast<int>(minimum), static_cast<int>(maximum));
    slider->setSingleStep(static_cast<int>(step > 0 ? step : 1));
    slider->setValue(static_cast<int>(value));
    auto* shown = new QLabel(QString::number(value));
    shown->setMinimumWidth(40);
    QObject::connect(slider, &QSlider::valueChanged, group, [amp, p, shown](int v) {
      long read = v, flags = 0;
      amp->Set(p.property, v, kProcAmpFlagsManual);
      amp->Get(p.property, read, flags);
      shown->setText(QString::number(read));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::number(minimum)));
    row->addWidget(slider);
    row->addWidget(new QLabel(QString::number(maximum)));
    row->addWidget(shown);
    form->addRow(QString::fromLatin1(p.name) + QStringLiteral(" :"), row);
  }
  return group;
}

}  // namespace

FilterPropertyPage::FilterPropertyPage(QWidget* parent, const FilterPtr& filter) : QDialog(parent) {
  setWindowTitle(filter ? filter->DefaultName() + QStringLiteral(" Properties") : QStringLiteral("Properties"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  bool any = false;
  if (filter) {
    if (auto amp = filter->Query<VideoProcAmp>()) {
      layout->addWidget(ProcAmpGroup(amp));
      any = true;
    }
    if (auto decoder = filter->Query<AnalogVideoDecoder>()) {
      auto* group = new QGroupBox(QStringLiteral("Video Decoder"));
      auto* form = new QFormLayout(group);
      long format = 0, available = 0;
      decoder->get_TVFormat(format);
      decoder->AvailableTVFormats(available);
      QStringList names;
      for (int i = 0; i < VideoStandardCount; ++i)
        if (available & static_cast<long>(VideoStandardValue(i))) names << VideoStandardName(i);
      form->addRow(QStringLiteral("Video Standard :"), new QLabel(StandardName(format)));
      auto* list = new QLabel(names.join(QStringLiteral(", ")));
      list->setWordWrap(true);
      form->addRow(QStringLiteral("Available :"), list);
      layout->addWidget(group);
      any = true;
    }
    if (auto tuner = filter->Query<TvTuner>()) {
      auto* group = new QGroupBox(QStringLiteral("TV Tuner"));
      auto* form = new QFormLayout(group);
      long country = 0, channel = 0, minimum = 0, maximum = 0;
      TunerInputType input = TunerInputType::Cable;
      tuner->get_CountryCode(country);
      tuner->get_Channel(channel);
      tuner->ChannelMinMax(minimum, maximum);
      tuner->get_InputType(0, input);
      form->addRow(QStringLiteral("Country code :"), new QLabel(QString::number(country)));
      form->addRow(QStringLiteral("Input :"),
                   new QLabel(input == TunerInputType::Cable ? QStringLiteral("Cable") : QStringLiteral("Air")));
      form->addRow(QStringLiteral("Channel :"), new QLabel(QStringLiteral("%1 (%2 - %3)").arg(channel).arg(minimum).arg(maximum)));
      layout->addWidget(group);
      any = true;
    }
    if (auto crossbar = filter->Query<Crossbar>()) {
      auto* group = new QGroupBox(QStringLiteral("Crossbar"));
      auto* form = new QFormLayout(group);
      long outputs = 0, inputs = 0;
      crossbar->get_PinCounts(outputs, inputs);
      for (long o = 0; o < outputs; ++o) {
        long routed = -1, related = 0, type = 0;
        crossbar->get_IsRoutedTo(o, routed);
        crossbar->get_CrossbarPinInfo(false, o, related, type);
        form->addRow(QStringLiteral("Output %1 :").arg(o),
                     new QLabel(routed >= 0 ? QStringLiteral("input %1").arg(routed) : QStringLiteral("not routed")));
      }
      form->addRow(QStringLiteral("Inputs :"), new QLabel(QString::number(inputs)));
      layout->addWidget(group);
      any = true;
    }
  }
  if (!any) layout->addWidget(new QLabel(QStringLiteral("This device has no settings of its own.")));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace vantora
