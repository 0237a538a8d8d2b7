# bash completion for voltrane-reg: commands, options, and keys under the program's root,
# one level at a time, as the registry lists them.
_voltrane_reg()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local i command='' registry=() count=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --registry) registry=(--registry "${COMP_WORDS[i+1]}"); ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; else ((count++)); fi ;;
        esac
    done
    if [[ $prev == --registry ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'list get set delete export import --registry --help --version' -- "$cur"))
        return
    fi
    if [[ $command == import ]] || { [[ $command == export ]] && ((count == 1)); }; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    ((count > 0)) && return
    # The key typed so far, without the shell's quotes; its parent is listed.
    local typed=${cur#[\"\']} parent='' child key
    typed=${typed//\\\\/\\}
    if [[ $typed == *\\* ]]; then
        parent=${typed%\\*}
    fi
    COMPREPLY=()
    while IFS= read -r child; do
        [[ $child == *\\ ]] || continue
        key=${parent:+$parent\\}${child%\\}
        [[ ${key,,} == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$key")")
    done < <(voltrane-reg "${registry[@]}" list "$parent" 2>/dev/null)
    compopt -o nospace 2>/dev/null
}
complete -F _voltrane_reg voltrane-reg
