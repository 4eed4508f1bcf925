#!/usr/bin/env bash
# Fails on two things a reviewer would otherwise have to catch by eye:
#  - an include that climbs out of its folder ("../"): every layer is reached through
#    its own include directory, so the layering rules can hold;
#  - a coined Portuguese identifier: one of the names below that were in the code
#    once, or any identifier holding a Portuguese stem (prefixo, parametr-, aceit-,
#    valida-, envi-, mensag-, telefon-). The system's own names (regSMS, Telefone,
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
# The stems, each cased as a word or a part of a name starts ("kPrefixo", "prefixo"),
# so that English names are not caught: "validate" (valida then a small t),
# "prefixOf", "parameter", "environment".
own_names=(regSMS Telefone Mensagem Login Senha From ComErro ValidaTelefone ValidaMensagem LeConfiguracao Mivora
           TraduzErro Retorno SendSMS)
stems='[Pp]refixo|[Pp]arametr|[Aa]ceit|[Vv]alida(?!t)|[Ee]nvi[aeo]|[Mm]ensag|[Tt]elefon'
# Every identifier of the text on standard input that holds a stem and is not one of
# the system's own names, as "line: name".
stemmed_names() {
  OWN="${own_names[*]}" STEMS="$stems" perl -ne '
    BEGIN { %own = map { $_ => 1 } split / /, $ENV{OWN}; $stems = qr/$ENV{STEMS}/ }
    while (/\b([A-Za-z_][A-Za-z0-9_]*)/g) { my $name = $1; print "$.: $name\n" if !$own{$name} && $name =~ $stems }'
}
for f in "${sources[@]}"; do
  # String and character literals first, so that "//" or "#" inside one is no comment.
  case "$f" in
    *.py) strip="s/\"([^\"\\\\]|\\\\.)*\"/\"\"/g; s/'([^'\\\\]|\\\\.)*'/''/g; s/#.*\$//" ;;
    *.pas | *.dpr) strip="s/'([^']|'')*'/''/g; s:\{[^}]*\}::g; s://.*\$::" ;;
    *) strip="s/\"([^\"\\\\]|\\\\.)*\"/\"\"/g; s/'([^'\\\\]|\\\\.)+'/''/g; s://.*\$::; s:/\\*.*\\*/::g" ;;
  esac
  hits=$(sed -E "$strip" "$f" | grep -nwE "$pattern" || true)
  stemmed=$(sed -E "$strip" "$f" | stemmed_names)
  [ -z "$stemmed" ] || hits=${hits:+$hits$'\n'}$stemmed
  if [ -n "$hits" ]; then
    echo "check-names: $f: coined Portuguese names (use plain English, see ARCHITECTURE.md \"Naming\"):" >&2
    printf '%s\n' "$hits" | sed 's/^/  /' >&2
    failed=1
  fi
done

[ "$failed" = 0 ] || exit 1
echo "check-names: ${#sources[@]} sources: no climbing include, no coined name"
