// Placeholder until the diff renderer lands: sends nothing.
#include "platform/renderer.h"

namespace pc {
Renderer::Renderer() {}
void Renderer::render(const TextDisplay&, bool, std::string&) {}
void Renderer::mark_unknown() {
    unknown_ = true;
}
void Renderer::force_repaint() {
    repaint_ = true;
}
}  // namespace pc
