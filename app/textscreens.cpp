#include "app/viewer.h"
#include "device/device.h"
#include "device/textout.h"

// The two text screens, in Portuguese and code page 437 ("\x80" is the C with cedilla).

void showhelp() {
    consoleprintf("\n\n*** ESBO\x80O DE UMA SUPERFICIE DE BEZIER COM 9 PONTOS DE CONTROLE ***");
    consoleprintf("\n\n  ESC: encerra o programa");
    consoleprintf("\n  PgUp: aproxima o grafico         PgDn: afasta o grafico");
    consoleprintf("\n  Teclas de setas: movimentam a origem (0, 0, 0) na tela");
    consoleprintf("\n  F1: mostra eixos                 F3: muda cor do grafico");
    consoleprintf("\n  F2: mostra numeros dos pontos de controle");
    consoleprintf("\n  F4: muda cor dos pontos de controle");
    consoleprintf("\n  Ctrl-Fn: desloca para baixo o n-esimo ponto de controle");
    consoleprintf("\n  Alt-Fn: desloca para cima o n-esimo ponto de controle");
    consoleprintf("\n\nPressione qualquer tecla para continuar\n\n");
    getch();
}

// Each coordinate as "%5.1Lf" prints it: a coordinate that needs more than five characters
// widens its field; nothing is cut off.
void printcontrolnet(const controlnettype& net, int16_t m, int16_t n) {
    consoleprintf("\n\nOs ultimos pontos de controle mostrados sao:\n");
    for (int16_t i = 0; i <= m; i++) {
        for (int16_t j = 0; j <= n; j++) {
            const controlpoint& point = net[i][j];
            consoleprintf("\n    P[%d][%d] = (%s, %s, %s)", i, j, fixedoneplace(point.x).c_str(),
                          fixedoneplace(point.y).c_str(), fixedoneplace(point.z).c_str());
        }
    }
    consoleprintf("\n\n");
}
