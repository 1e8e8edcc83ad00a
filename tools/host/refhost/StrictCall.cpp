// The strict call's thunk, for the 32-bit target (see StrictCall.h).

#include "StrictCall.h"

#if defined(TESSARON_HAS_STRICT_CALL)
asm(R"(
    .text
    .globl _StrictCall
    .def _StrictCall; .scl 2; .type 32; .endef
_StrictCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 16(%ebp), %ecx
    shll $2, %ecx
    movl %esp, %eax
    subl %ecx, %eax
    andl $-16, %eax
    addl %ecx, %eax
    movl %eax, %esp
    movl %esp, %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:
    testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %edi, %eax
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif
