#pragma once

#include "planning/pessoal_figures.h"

#include <QColor>
#include <QPalette>

namespace folvarin {

// The colours of the staff pages, taken from the widget's palette so they follow the theme: the
// traffic lights' containers, the error and the "saved" accent.
class PessoalColors
{
public:
    static bool isDark(const QPalette &p) { return p.color(QPalette::Window).lightness() < 128; }

    static QColor primary(const QPalette &p) { return p.color(QPalette::Highlight); }
    static QColor error(const QPalette &p) { return isDark(p) ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A); }
    static QColor tertiary(const QPalette &p) { return isDark(p) ? QColor(0x9C, 0xD6, 0x8E) : QColor(0x2E, 0x6B, 0x27); }

    // Chip background and pyramid bar of a light.
    static QColor semaforo(const QPalette &p, PessoalFigures::_Semaforo light)
    {
        const bool dark = isDark(p);
        switch (light) {
        case PessoalFigures::_Semaforo::verde:
            return dark ? QColor(0x21, 0x51, 0x1C) : QColor(0xBC, 0xF0, 0xB0);
        case PessoalFigures::_Semaforo::amarelo:
            return dark ? QColor(0x51, 0x46, 0x00) : QColor(0xF8, 0xE2, 0x87);
        case PessoalFigures::_Semaforo::vermelho:
            return dark ? QColor(0x93, 0x00, 0x0A) : QColor(0xFF, 0xDA, 0xD6);
        case PessoalFigures::_Semaforo::neutro:
            break;
        }
        return surfaceHighest(p);
    }
    static QColor onSemaforo(const QPalette &p) { return isDark(p) ? QColor(0xEE, 0xF2, 0xF2) : QColor(0x17, 0x1D, 0x1E); }

    // The highest surface tone: the window blended a little towards the text.
    static QColor surfaceHighest(const QPalette &p) { return blend(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.14); }
    static QColor cardBackground(const QPalette &p) { return blend(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.05); }
    static QColor cardBorder(const QPalette &p) { return blend(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.16); }
    static QColor tint(const QColor &c, const QPalette &p, double share)
    {
        return blend(p.color(QPalette::Window), c, share);
    }

    static QColor blend(const QColor &a, const QColor &b, double t)
    {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t));
    }
};

} // namespace folvarin
