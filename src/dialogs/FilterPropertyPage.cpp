/*
 * Builds a dialog from the control interfaces a filter answers to, with a group box for each of
 * the four kinds it offers. The group functions read ranges and current values from the device,
 * fill the controls and only then connect the change handlers, so building the page writes nothing
 * to the device. After that a change goes straight to the device; the video standard, crossbar and
 * picture handlers also read the value back and show what was really taken. The handlers hold
 * shared pointers to the interfaces, which therefore live as long as the connections.
 */
#include "dialogs/FilterPropertyPage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/Countries.h"
#include "platform/graph/ControlInterfaces.h"

namespace vantora {
namespace {

// Pairs a property with the text that serves both as the slider's object name and as its row
// label.
struct Property {
  ProcAmpProperty property;
  const char* name;
};
constexpr Property kProcAmp[] = {{ProcAmpProperty::Brightness, "Brightness"},
                                 {ProcAmpProperty::Contrast, "Contrast"},
                                 {ProcAmpProperty::Saturation, "Saturation"},
                                 {ProcAmpProperty::Hue, "Hue"},
                                 {ProcAmpProperty::Sharpness, "Sharpness"}};

// A type outside the known ones is shown by its number, so the pin still gets a usable label.
QString ConnectorName(long type) {
  switch (type) {
    case connector::VideoTuner: return QStringLiteral("Video Tuner");
    case connector::VideoComposite: return QStringLiteral("Video Composite");
    case connector::VideoSVideo: return QStringLiteral("Video S-Video");
    case connector::VideoDecoder: return QStringLiteral("Video Decoder");
    case connector::AudioTuner: return QStringLiteral("Audio Tuner");
    case connector::AudioLine: return QStringLiteral("Audio Line");
    case connector::AudioDecoder: return QStringLiteral("Audio Decoder");
    default: return QStringLiteral("Pin type %1").arg(type);
  }
}

QGroupBox* DecoderGroup(const std::shared_ptr<AnalogVideoDecoder>& decoder) {
  auto* group = new QGroupBox(QStringLiteral("Video Decoder"));
  auto* form = new QFormLayout(group);
  long format = 0, available = 0;
  decoder->get_TVFormat(format);
  decoder->AvailableTVFormats(available);
  auto* list = new QComboBox;
  list->setObjectName(QStringLiteral("VideoStandard"));
  for (int i = 0; i < VideoStandardCount; ++i) {
    // The available formats come as a bit mask, so a standard is listed when its bit is set. The
    // value travels as item data because list positions shift: if only the standards at i = 0 and
    // i = 3 are available, the latter sits at position 1.
    const long value = static_cast<long>(VideoStandardValue(i));
    if (available & value) list->addItem(VideoStandardName(i), static_cast<qlonglong>(value));
  }
  // findData gives -1 for a format that is not listed, which leaves the box without a selection.
  list->setCurrentIndex(list->findData(static_cast<qlonglong>(format)));
  // Reads the format back after setting it, so a change the decoder refuses returns the list to
  // the format in force.
  QObject::connect(list, &QComboBox::currentIndexChanged, group, [decoder, list] {
    decoder->put_TVFormat(static_cast<long>(list->currentData().toLongLong()));
    long now = 0;
    decoder->get_TVFormat(now);
    // Without the blocker, correcting the list would run this handler again and set the format a
    // second time.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(list->findData(static_cast<qlonglong>(now)));
  });
  form->addRow(QStringLiteral("Video Standard :"), list);
  return group;
}

QGroupBox* TunerGroup(const std::shared_ptr<TvTuner>& tuner) {
  auto* group = new QGroupBox(QStringLiteral("TV Tuner"));
  auto* form = new QFormLayout(group);
  long country = 0, channel = 0, minimum = 0, maximum = 0;
  TunerInputType input = TunerInputType::Cable;
  tuner->get_CountryCode(country);
  tuner->get_Channel(channel);
  tuner->ChannelMinMax(minimum, maximum);
  tuner->get_InputType(0, input);
  auto* countryBox = new QSpinBox;
  countryBox->setObjectName(QStringLiteral("CountryCode"));
  // The range comes before the value, since a spin box clamps what it is given: a country code of
  // 0 shows as 1.
  countryBox->setRange(1, 0xFFFF);
  countryBox->setValue(static_cast<int>(country));
  auto* inputList = new QComboBox;
  inputList->setObjectName(QStringLiteral("TunerInput"));
  inputList->addItems({QStringLiteral("Cable"), QStringLiteral("Air")});
  // An input other than cable shows as Air; the handler below maps position 1 back to the antenna.
  inputList->setCurrentIndex(input == TunerInputType::Cable ? 0 : 1);
  auto* channelBox = new QSpinBox;
  channelBox->setObjectName(QStringLiteral("Channel"));
  channelBox->setRange(static_cast<int>(minimum), static_cast<int>(maximum));
  channelBox->setValue(static_cast<int>(channel));
  // Each change retunes, as the settings dialog's channel rule does.
  const auto tune = [tuner, countryBox, inputList, channelBox] {
    // The whole set is sent for a change in one control, with country and input in place before
    // the channel is tuned.
    tuner->put_CountryCode(countryBox->value());
    tuner->put_InputType(0, inputList->currentIndex() == 1 ? TunerInputType::Antenna : TunerInputType::Cable);
    tuner->put_Channel(channelBox->value(), -1, -1);
  };
  // Connected after the values are filled in, so opening the page does not retune.
  QObject::connect(countryBox, &QSpinBox::valueChanged, group, tune);
  QObject::connect(inputList, &QComboBox::currentIndexChanged, group, tune);
  QObject::connect(channelBox, &QSpinBox::valueChanged, group, tune);
  form->addRow(QStringLiteral("Country code :"), countryBox);
  form->addRow(QStringLiteral("Input :"), inputList);
  form->addRow(QStringLiteral("Channel :"), channelBox);
  return group;
}

// Makes one row per output pin with the input pins as choices. The input's pin number is the item
// data, which the handler passes to Route.
QGroupBox* CrossbarGroup(const std::shared_ptr<Crossbar>& crossbar) {
  auto* group = new QGroupBox(QStringLiteral("Crossbar"));
  auto* form = new QFormLayout(group);
  long outputs = 0, inputs = 0;
  crossbar->get_PinCounts(outputs, inputs);
  for (long o = 0; o < outputs; ++o) {
    // No item carries -1 as its data, so a route that stays at -1 leaves the list without a
    // selection.
    long routed = -1, related = 0, outType = 0;
    crossbar->get_IsRoutedTo(o, routed);
    crossbar->get_CrossbarPinInfo(false, o, related, outType);
    auto* list = new QComboBox;
    list->setObjectName(QStringLiteral("Output%1").arg(o));
    for (long i = 0; i < inputs; ++i) {
      long inType = 0;
      crossbar->get_CrossbarPinInfo(true, i, related, inType);
      list->addItem(QStringLiteral("%1: %2").arg(i).arg(ConnectorName(inType)), static_cast<qlonglong>(i));
    }
    list->setCurrentIndex(list->findData(static_cast<qlonglong>(routed)));
    // A route the crossbar refuses leaves the list on the actual route.
    QObject::connect(list, &QComboBox::currentIndexChanged, group, [crossbar, list, o] {
      crossbar->Route(o, static_cast<long>(list->currentData().toLongLong()));
      long now = -1;
      crossbar->get_IsRoutedTo(o, now);
      // Putting the list back on the actual route must not call Route again.
      const QSignalBlocker quiet(list);
      list->setCurrentIndex(list->findData(static_cast<qlonglong>(now)));
    });
    form->addRow(ConnectorName(outType) + QStringLiteral(" :"), list);
  }
  return group;
}

QGroupBox* ProcAmpGroup(const std::shared_ptr<VideoProcAmp>& amp) {
  auto* group = new QGroupBox(QStringLiteral("Video Proc Amp"));
  auto* form = new QFormLayout(group);
  for (const Property& p : kProcAmp) {
    long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0, value = 0;
    // A property whose range cannot be read gets no row.
    if (Failed(amp->GetRange(p.property, minimum, maximum, step, defaultValue, flags))) continue;
    amp->Get(p.property, value, flags);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromLatin1(p.name));
    slider->setRange(static_cast<int>(minimum), static_cast<int>(maximum));
    // A step of 0 or less is raised to 1, so the arrow keys still move the slider.
    slider->setSingleStep(static_cast<int>(step > 0 ? step : 1));
    slider->setValue(static_cast<int>(value));
    // Shows the value as it was read, whereas the slider clamps it to its range.
    auto* shown = new QLabel(QString::number(value));
    shown->setMinimumWidth(40);
    // The label follows the device, not the slider: if 50 is set and 48 is read back, it shows 48.
    // The variable read starts as v, so the label shows the slider's value when Get leaves it
    // unwritten.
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

// Tests the same four interfaces the constructor queries, so the two must change together when a
// group is added. A null filter has no page.
bool FilterPropertyPage::HasPage(const FilterPtr& filter) {
  return filter && (filter->Query<VideoProcAmp>() || filter->Query<AnalogVideoDecoder>() || filter->Query<TvTuner>() ||
                    filter->Query<Crossbar>());
}

// A null filter still gives a working dialog, with the plain title and the notice instead of
// groups.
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
      layout->addWidget(DecoderGroup(decoder));
      any = true;
    }
    if (auto tuner = filter->Query<TvTuner>()) {
      layout->addWidget(TunerGroup(tuner));
      any = true;
    }
    if (auto crossbar = filter->Query<Crossbar>()) {
      layout->addWidget(CrossbarGroup(crossbar));
      any = true;
    }
  }
  if (!any) layout->addWidget(new QLabel(QStringLiteral("This device has no settings of its own.")));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The Close button has the reject role, so its click arrives here as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace vantora
