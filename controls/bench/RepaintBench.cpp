// New values on 500 display controls and one repaint of each, as the client does
// on every 40 ms tick.
#include "controls/BarGauge.h"
#include "controls/DimmerPanel.h"
#include "controls/ObjectStatePanel.h"
#include "controls/SliderPanel.h"
#include "controls/TextFrame.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Creates the application on the first call and keeps it for the whole run; later calls return the
// same object. The platform variable has to be set before the QApplication constructor, which
// picks its window system there. argc, name and argv are static because Qt goes on using them
// after the constructor has returned.
QApplication& app() {
    static int argc = 1;
    static char name[] = "controls_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *a;
}

// The widgets are children of root, which deletes them; the lists only borrow the pointers, to
// reach each kind through its own setter.
struct View {
    QWidget root;
    std::vector<TextFrame*> texts;
    std::vector<BarGauge*> gauges;
    std::vector<SliderPanel*> sliders;
    std::vector<ObjectStatePanel*> states;
    std::vector<DimmerPanel*> dimmers;

    View() {
        root.resize(1600, 1200);
        for (int i = 0; i < 500; ++i) {
            // Eight columns 200 wide. Rows are 19 apart but a control is 45 high, so neighbouring
            // rows overlap and the last row, 62, still starts at 1178 within the 1200 of root.
            const QRect geo((i % 8) * 200, (i / 8) * 19, 190, 45);
            switch (i % 5) {
            case 0: texts.push_back(new TextFrame(&root)); texts.back()->setGeometry(geo); break;
            case 1: {
                auto* g = new BarGauge(&root);
                g->setGeometry(geo);
                g->setup({});
                gauges.push_back(g);
                break;
            }
            case 2: sliders.push_back(new SliderPanel(&root)); sliders.back()->setGeometry(geo); break;
            case 3: {
                auto* s = new ObjectStatePanel(&root);
                s->setGeometry(geo);
                ObjectStatePanel::Setup setup;
                setup.objBez = QStringLiteral("Licht");
                setup.typInfo = QStringLiteral("Licht;1Z:aus;2Z:an");
                setup.mode = 2;
                s->setup(setup);
                states.push_back(s);
                break;
            }
            default: dimmers.push_back(new DimmerPanel(&root, 1)); dimmers.back()->setGeometry(geo); break;
            }
        }
        root.show();
    }
};

// The application must exist before View creates its first widget. Everything ahead of the loop is
// built once and is not timed.
void BM_NewValuesOn500Controls(benchmark::State& state) {
    app();
    View view;
    QImage target(view.root.size(), QImage::Format_RGB32);
    int round = 0;
    for (auto _ : state) {
        // Counting up gives each control another value than in the pass before; 7 shares no factor
        // with 100, so the dimmers run through all values from 0 to 99, round 15 giving 5.
        ++round;
        for (auto* t : view.texts) t->setBottomText(QString::number(round % 100) + QStringLiteral(",5"));
        for (auto* g : view.gauges) g->setValue(round % 120);
        for (auto* s : view.sliders) s->setValue(round % 100);
        for (auto* s : view.states) s->showValue(round % 2);
        for (auto* d : view.dimmers) d->setValue((round * 7) % 100);
        QPainter p(&target);
        view.root.render(&p);
    }
    // Counts controls, not passes, so the reported rate is per control.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_NewValuesOn500Controls)->Unit(benchmark::kMillisecond);

} // namespace
