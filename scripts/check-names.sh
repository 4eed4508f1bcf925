#!/usr/bin/env bash
# Fails on two things a reviewer would otherwise have to catch by eye:
#  - an include that climbs out of its folder ("../"): every layer is reached through
#    its own include directory, so the layering rules can hold;
#  - a coined Portuguese identifier. The system's own names (regSMS, Telefone,
#    Mensagem, Login, Senha, From, ComErro, ValidaTelefone, ValidaMensagem,
#    LeConfiguracao, Mivora, TraduzErro, Retorno, SendSMS, the sections and keys of
#    Mivora.ini) stay; everything else is plain English. Text in string literals
#    and comments is not looked at: the outcome texts are Portuguese.
set -euo pipefail
cd "$(dirname "$0")/.."

# Coined names that were in the code once; a new one goes here when a review finds it.
forbidden=(numero mensagem registro resposta telefone texto resultado enviado Numero Texto Resultado
           kTamanhoTelefone kMaxMensagem MensagemOriginal kNumero kNumeroInvalido kSemArquivo
           kMensagemExtensa kTipo senhaConfere)

mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h' '*.h.in' '*.cs' '*.py' '*.pas' '*.dpr')
failed=0

if climbing=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*\.\./' "${sources[@]}"); then
  echo "check-names: includes that climb out of their folder (use the layer's include directory):" >&2
  printf '  %s\n' "$climbing" >&2
  failed=1
fi

pattern=$(IFS='|'; echo "${forbidden[*]}")
for f in "${sources[@]}"; do
  # String and character literals first, so that "//" or "#" inside one is no comment.
  case "$f" in
    *.py) strip="s/\"([^\"\\\\]|\\\\.)*\"/\"\"/g; s/'([^'\\\\]|\\\\.)*'/''/g; s/#.*\$//" ;;
    *.pas | *.dpr) strip="s/'([^']|'')*'/''/g; s:\{[^}]*\}::g; s://.*\$::" ;;
    *) strip="s/\"([^\"\\\\]|\\\\.)*\"/\"\"/g; s/'([^'\\\\]|\\\\.)+'/''/g; s://.*\$::; s:/\\*.*\\*/::g" ;;
  esac
  hits=$(sed -E "$strip" "$f" | grep -nwE "$pattern" || true)
  if [ -n "$hits" ]; then
    echo "check-names: $f: coined Portuguese names (use plain English, see ARCHITECTURE.md \"Naming\"):" >&2
    printf '%s\n' "$hits" | sed 's/^/  /' >&2
    failed=1
  fi
done

[ "$failed" = 0 ] || exit 1
echo "check-names: ${#sources[@]} sources: no climbing include, no coined name"
