#pragma once

// All wallet records at once.
#include "model/acao_indicadores.h"
#include "model/acao_posicao.h"
#include "model/carteira_digital_ano.h"
#include "model/crypto_indicadores.h"
#include "model/crypto_posicao.h"
#include "model/sentimento_mercado.h"
