-- Mission 1: a first program in the shape the course teaches.
-- The subprograms come first, inside the main procedure; the main
-- procedure's variables come after them, just before its begin.
with Ada.Text_IO; use Ada.Text_IO;

procedure Mission1 is

   procedure Afficher_Ligne (Texte : String; N : Integer) is
   begin
      Put_Line (Texte & Integer'Image (N));
   end Afficher_Ligne;

   function Carre (X : Integer) return Integer is
   begin
      return X * X;
   end Carre;

   Total : Integer := 0;

begin
   for I in 1 .. 4 loop
      Total := Total + Carre (I);
      if I mod 2 = 0 then
         Afficher_Ligne ("carre pair :", Carre (I));
      end if;
   end loop;
   Afficher_Ligne ("somme des carres :", Total);
end Mission1;
