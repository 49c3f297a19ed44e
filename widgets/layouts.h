// Layouts of the windows' widgets.
#pragma once

#include <QWidget>

namespace orb {

// A layout of Box without margins (Layout: a box or grid layout).
template <class Layout>
Layout* Marginless(QWidget* Box) {
  auto* layout = new Layout(Box);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

}  // namespace orb
